/*
 * Turns question forms into their raw text and back, with parsing done by comparing against
 * toString so that both directions share one spelling.
 */
#include "MirvakCore/explore/ExploreQuestionForm.h"

namespace mirvak {

std::string_view toString(ExploreQuestionForm form) {
    switch (form) {
    case ExploreQuestionForm::open:
        return "open";
    case ExploreQuestionForm::closed:
        return "closed";
    }
    return "closed";
}

std::optional<ExploreQuestionForm> parseExploreQuestionForm(std::string_view raw) {
    // A form added to the enum must be added to this list too, or its text will not parse.
    for (ExploreQuestionForm form : {ExploreQuestionForm::open, ExploreQuestionForm::closed}) {
        if (toString(form) == raw) {
            return form;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
