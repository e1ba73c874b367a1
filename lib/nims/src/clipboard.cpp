/*
 * Hands the text to tarvo and returns its result unchanged.
 */
#include "nims/desktop.h"

#include <tarvo/clipboard.h>

namespace nims {

bool copyToClipboard(const ystr& text)
{
    return tarvo::setClipboardText(text);
}

} // namespace nims
