/*
 * Builds the app on the path of the object's own temporary folder.
 */
#include "support/ScopedOttavelApp.h"

ScopedOttavelApp::ScopedOttavelApp()
    : m_app(std::make_unique<OttavelApp>(m_dir.path()))
{
}
