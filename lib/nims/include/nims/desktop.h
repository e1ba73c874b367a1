#pragma once
// Desktop helpers: the per-user data folder, opening a URL in the browser, copying text to the clipboard.

#include <yktypes/ystr.h>

namespace nims {

// The per-user data folder of a game: "$XDG_DATA_HOME/<company>/<game>" ($XDG_DATA_HOME defaults to
// "~/.local/share"), without a final "/". A "/" inside the company or game name becomes "_", and a name of
// "." or ".." becomes "_", so both stay single folders. `mode` is accepted for the callers that pass it; the
// path holds no user name either way.
ystr makeUserDataPath(const ystr& company, const ystr& game, int mode);

// The same path, created when missing, ending in "/". The folder holds the player's configuration,
// profiles and achievements, so it is kept private: the company and game folders are made with mode 0700,
// must belong to the user and may not be symbolic links; an existing one open to others is closed to them.
// Throws yktypes::exception when the folder cannot be made or is not a private folder of the user.
ystr getUserDataFolder(const ystr& company, const ystr& game, int mode);

// Opens an "http:" or "https:" URL (no blanks or control characters) in the user's browser through
// xdg-open, started without a shell. False for any other URL, when the launcher cannot be started, or when
// it reports failure at once.
bool openUrl(const ystr& url);

// Puts the text on the clipboard; false when the window layer has no clipboard (no window system).
bool copyToClipboard(const ystr& text);

} // namespace nims
