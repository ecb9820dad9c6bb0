// Puts the whole process into a locale with a decimal comma, as a host on a German desktop does.
#pragma once

#include <string>

namespace kelm::test {

/// Compiles `de_DE.UTF-8` for the occasion, so the machine need not have it, and fails the running
/// test when it cannot. Make one while no other thread runs.
class GermanLocale {
public:
    GermanLocale();
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    ~GermanLocale();

private:
    std::string previous;
};

} // namespace kelm::test
