/*
 * Holds the help sheet's topics in one function-local static list, built by brace initialisation
 * the first time sections() is called; C++ makes that first initialisation thread-safe. Each
 * section is written as id, title and a list of items. Each item is written as id, title, symbol
 * name and detail text, in that order. The list is returned by reference, so callers share the one
 * copy.
 */
#include "app/OttavHelpSection.h"

using namespace Qt::StringLiterals;

const QList<OttavHelpSection> &OttavHelpSection::sections()
{
    // Each brace list fills the members in their declared order. Because every field of
    // OttavHelpItem and OttavHelpSection is a QString except items, reordering those fields would
    // still compile but would quietly swap the texts. A long detail text is split over adjacent
    // literals; only the last literal carries _s, and the language joins all the pieces before the
    // suffix applies, so each detail becomes one QString. The four sections hold 4, 3, 3 and 2
    // items.
    static const QList<OttavHelpSection> all{
        {u"connect"_s,
         u"Connect and stay connected"_s,
         {
             {u"add-host"_s, u"Add or import hosts"_s, u"server.rack"_s,
              u"Use the + menu to add a host manually or import entries from an OpenSSH config file. Favorites pin "
              u"important hosts, while groups/tags keep larger lists organized."_s},
             {u"tmux"_s, u"Prefer tmux for mobile sessions"_s, u"rectangle.split.2x1"_s,
              u"Enable Attach to tmux on connect so server-side shells keep running if the app sleeps or the network "
              u"changes. The book button opens the tmux cheat sheet."_s},
             {u"tabs-splits"_s, u"Use tabs and splits"_s, u"square.grid.2x2"_s,
              u"Open multiple terminal tabs from the host list. In a wide window, split the workspace to keep two "
              u"live sessions visible at once."_s},
             {u"keyboard"_s, u"Move between tabs by keyboard"_s, u"keyboard"_s,
              u"Ctrl+Page Down or Ctrl+Tab shows the next tab, Ctrl+Page Up or Ctrl+Shift+Tab the previous one (the "
              u"Hosts tab comes before the first session). Ctrl+Shift+H shows the Hosts tab and Ctrl+Shift+O moves "
              u"to the other pane of a split. In a terminal, Ctrl+Shift+P opens the command palette, Ctrl+Shift+A "
              u"the clipboard and attachments menu, Ctrl+Shift+F searches, Ctrl+Shift+C copies, Ctrl+Shift+V pastes "
              u"and Shift+Page Up scrolls back; every other key, Tab and the function keys included, goes to the "
              u"shell."_s},
         }},
        {u"terminal"_s,
         u"Terminal tools"_s,
         {
             {u"search-export"_s, u"Search, copy, and export output"_s, u"magnifyingglass"_s,
              u"Terminal search covers scrollback and the current screen. Use terminal actions to copy selections, "
              u"paste safely, or export scrollback as plain text."_s},
             {u"snippets"_s, u"Run reusable snippets"_s, u"bolt.fill"_s,
              u"Snippets can be organized by folder/tag, scoped to specific hosts, prompt for placeholders, require "
              u"confirmation for risky commands, or run automatically on connect."_s},
             {u"voice"_s, u"Dictate or run by voice"_s, u"mic.fill"_s,
              u"Voice Dictate inserts text for review. Voice Run Snippet fuzzy-matches the exact saved snippet name "
              u"so commands come from your library instead of raw transcription."_s},
         }},
        {u"files-network"_s,
         u"Files and networking"_s,
         {
             {u"sftp"_s, u"Browse and transfer files"_s, u"folder"_s,
              u"Open Files from a host row or paperclip from a terminal. Transfers use SFTP, show queue/progress "
              u"state, and ask before overwriting remote files."_s},
             {u"uploads"_s, u"Upload from the right directory"_s, u"paperclip"_s,
              u"When the shell reports OSC 7, uploads and the file browser start in the terminal's current remote "
              u"directory; otherwise they fall back to the server home folder."_s},
             {u"tunnels"_s, u"Forward local ports"_s, u"point.3.connected.trianglepath.dotted"_s,
              u"Use Tunnels from a host row to start foreground local port forwards. Saved tunnel profiles are "
              u"reusable and Ottavel reports bind conflicts/reconnect attempts."_s},
         }},
        {u"settings"_s,
         u"Personalize"_s,
         {
             {u"themes"_s, u"Choose themes and terminal defaults"_s, u"paintpalette"_s,
              u"Settings controls the app/terminal theme, default font size, scrollback depth, renderer choice, "
              u"accessory-bar keys, SSH key manager, and voice engine/model."_s},
             {u"keys"_s, u"Manage reusable SSH keys"_s, u"key.horizontal"_s,
              u"Generate ed25519 keys on device or import existing OpenSSH keys. Private key material is stored only "
              u"in the system keyring, and public keys can be copied for authorized_keys setup."_s},
         }},
    };
    // The list has static storage, so the returned reference stays valid until the program ends.
    return all;
}
