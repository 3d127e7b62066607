#pragma once

#include <map>
#include <string>

#include "engine/services/Application.h"

namespace VelomarkAds {

// The device language as a locale code ("en-US"), and its two halves.
class LanguageUtil {
public:
    // The 43 languages the engine tells apart, each with its locale code. Read-only.
    static const std::map<SystemLanguage, std::string>& CountryCodes();

    // Language part of the device language's code, as stored ("en", "zh", "zz"); "EN" when the
    // language has no code.
    static std::string Get2LetterIsoCodeFromSystemLanguage();
    // Country part ("US", "CN", "TW"); "US" when the language has no code.
    static std::string Get2LetterCountryCodeFromSystemLanguage();

    // The same for a given language (the two above pass Application::systemLanguage()).
    static std::string Get2LetterIsoCode(SystemLanguage language);
    static std::string Get2LetterCountryCode(SystemLanguage language);
};

}  // namespace VelomarkAds
