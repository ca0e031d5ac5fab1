/*
 * Builds two callbacks that carry each clipboard call over to the presenter's thread and bring its
 * result back through captured locals. They hold the presenter by reference, so it has to outlive
 * them. Each gives true only when the work both ran and succeeded.
 */
#include "app/live/clipboard.h"

#include <SDL.h>

namespace tactline::live {

ClipboardAccess DesktopClipboard(Presenter& presenter)
{
    ClipboardAccess access;
    access.put = [&presenter](const std::string& text, std::string& error) {
        bool put = false;
        const bool ran = presenter.RunOnThread([&] {
            put = SDL_SetClipboardText(text.c_str()) == 0;
            if (!put) error = std::string("the desktop clipboard refused the text: ") + SDL_GetError();
        });
        if (!ran) error = "the desktop is not open";
        return ran && put;
    };
    access.take = [&presenter](std::string& text, std::string& error) {
        bool taken = false;
        const bool ran = presenter.RunOnThread([&] {
            if (!SDL_HasClipboardText()) {
                error = "the desktop clipboard holds no text";
                return;
            }
            char* clipboard = SDL_GetClipboardText();
            if (clipboard == nullptr) {
                error = std::string("cannot read the desktop clipboard: ") + SDL_GetError();
                return;
            }
            // Copied before the free: SDL allocated this buffer, and it has to go back through
            // SDL_free.
            text = clipboard;
            SDL_free(clipboard);
            taken = true;
        });
        // When the work never ran, the lambda set no message, so it is set here.
        if (!ran) error = "the desktop is not open";
        return ran && taken;
    };
    return access;
}

}  // namespace tactline::live
