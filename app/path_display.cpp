/*
 * Gives the window a path's display text through sjis::PathToUtf8.
 */
#include "app/path_display.h"

#include "sjis/path_text.h"

namespace app {

std::string PathForDisplay(std::string_view bytes) {
    return sjis::PathToUtf8(bytes);
}

}  // namespace app
