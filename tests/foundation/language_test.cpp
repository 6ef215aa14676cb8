#include "foundation/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace tilomat {
namespace {

constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the locale variables for one case, every one not named unset, and puts back the test's.
class LocaleEnvironment {
  public:
    explicit LocaleEnvironment(const std::map<std::string, std::string>& values) {
        for (const char* name : kLocaleVariables) {
            if (const char* value = std::getenv(name)) saved_[name] = value;
            const auto it = values.find(name);
            if (it != values.end()) {
                setenv(name, it->second.c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }
    ~LocaleEnvironment() {
        for (const char* name : kLocaleVariables) {
            const auto it = saved_.find(name);
            if (it != saved_.end()) {
                setenv(name, it->second.c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

  private:
    std::map<std::string, std::string> saved_;
};

TEST(Language, TheEnvironmentChooses) {
    constexpr Language ru = Language::Russian, en = Language::English;
    const struct {
        std::map<std::string, std::string> environment;
        Language expected;
    } cases[] = {
        {{{"LANG", "ru_RU.UTF-8"}}, ru},
        {{{"LANG", "ru_UA.UTF-8"}}, ru},
        {{{"LANG", "C"}}, ru},
        {{{"LANG", "C.UTF-8"}}, ru},
        {{{"LANG", "POSIX"}}, ru},
        {{}, ru},
        {{{"LANG", ""}}, ru},
        {{{"LANG", "en_US.UTF-8"}}, en},
        {{{"LANG", "de_DE.UTF-8"}}, en},
        {{{"LANG", "de_DE@euro"}}, en},
        {{{"LANG", "uk_UA.UTF-8"}}, en},
        {{{"LANGUAGE", "ru:en"}, {"LANG", "en_US.UTF-8"}}, ru},
        {{{"LANGUAGE", "en:ru"}, {"LANG", "ru_RU.UTF-8"}}, en},
        {{{"LANGUAGE", ":ru"}, {"LANG", "en_US.UTF-8"}}, en},
        // The C library ignores LANGUAGE under the C locale; so does the choice.
        {{{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, ru},
        {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, ru},
        {{{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}}, ru},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, en},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const LocaleEnvironment environment(cases[i].environment);
        EXPECT_EQ(environment_language(), cases[i].expected) << "case " << i;
    }
}

// The window program passes Qt's first UI language, a tag such as "en-US"; Qt reports the C
// locale as that, and the messages locale tells them apart.
TEST(Language, QtLanguageTagsAreUnderstood) {
    EXPECT_EQ(choose_language("ru-RU", "ru_RU.UTF-8"), Language::Russian);
    EXPECT_EQ(choose_language("ru", "en_US.UTF-8"), Language::Russian);
    EXPECT_EQ(choose_language("en-US", "C.UTF-8"), Language::Russian);
    EXPECT_EQ(choose_language("en-US", ""), Language::Russian);
    EXPECT_EQ(choose_language("en-US", "en_US.UTF-8"), Language::English);
    EXPECT_EQ(choose_language("de-DE", "de_DE.UTF-8"), Language::English);
}

}  // namespace
}  // namespace tilomat
