// The pattern in force: a rejected pattern never leaves the matcher with something else.
#include "app/quote_pattern.h"

#include "app/app_texts.h"
#include "app/settings.h"
#include "sjis/error.h"

namespace app {

TQuotePattern::TQuotePattern() = default;

bool TQuotePattern::Apply(const std::string& cp932Text) {
    // A failed set leaves the component with the empty pattern; what was in force goes back.
    const std::string inForce = awk_.RegExp();
    try {
        awk_.SetRegExp(cp932Text);
    } catch (...) {
        // It compiled before, so it compiles again (the cache may have dropped it).
        awk_.SetRegExp(inForce);
        return false;
    }
    pattern_ = cp932Text;
    return true;
}

std::string TQuotePattern::Load(const std::string& cp932Stored) {
    std::string message;
    try {
        awk_.SetRegExp(cp932Stored);
        pattern_ = cp932Stored;
        return message;
    } catch (const EVelkError& e) {
        message = e.Message();
    } catch (...) {
        message = text::BadPattern();
    }
    if (message.empty()) message = text::BadPattern();
    awk_.SetRegExp(DefaultQuotePattern());
    pattern_ = DefaultQuotePattern();
    return message;
}

}  // namespace app
