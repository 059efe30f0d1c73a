#include "words/keyness.h"

#include <cmath>

namespace words {

double Keyness(int64_t a, int64_t b, int64_t c, int64_t d) {
    if (a <= 0 || c <= 0 || d < 0 || b < 0) return 0;
    // a d > b c, in floating point: the products may pass 2^63 on huge runs.
    if (static_cast<double>(a) * static_cast<double>(d) <=
        static_cast<double>(b) * static_cast<double>(c))
        return 0;
    const double n = static_cast<double>(c) + static_cast<double>(d);
    const double k = static_cast<double>(a) + static_cast<double>(b);
    const double e1 = static_cast<double>(c) * k / n;
    const double e2 = static_cast<double>(d) * k / n;
    double g = static_cast<double>(a) * std::log(static_cast<double>(a) / e1);
    if (b > 0) g += static_cast<double>(b) * std::log(static_cast<double>(b) / e2);
    return 2 * g;
}

}  // namespace words
