/*
 * Gives the temporary folder to the account, skipping giveTo when creation failed.
 */
#include "support/AccountFolder.h"

AccountFolder::AccountFolder(const LocalAccount &account)
    : m_given(m_dir.isValid() && account.giveTo(m_dir.path()))
{
}
