/*
 * Keeps one string for the process and, while SDL's video subsystem is up, shares it with the
 * desktop clipboard, which wins on reading whenever it holds text.
 */
#include "toolkit/controls/Pasteboard.h"

#include <SDL.h>

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    [[maybe_unused]] static bool resets = addResetForTesting([] { board = Pasteboard(); });
    return board;
}

std::optional<std::string> Pasteboard::string() const {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL allocated this buffer, so SDL must free it.
        SDL_free(text);
        return out;
    }
    return text_;
}

void Pasteboard::setString(const std::string& text) {
    text_ = text;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetClipboardText(text.c_str());
}

}  // namespace tk
