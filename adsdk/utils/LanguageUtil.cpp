/*
 * Maps the engine's language value to a locale code and cuts that code at its hyphen into a
 * language half and a country half. One constant table feeds both halves through CodeOf, which
 * reports a language without an entry as an empty string, and each public getter then supplies its
 * own fallback. The variants without a parameter ask the engine for the language on each call, so
 * nothing is cached besides the table.
 */
#include "adsdk/utils/LanguageUtil.h"

namespace VelomarkAds {

namespace {

// The locale code of `language`, or "" when the table has none.
std::string CodeOf(SystemLanguage language) {
    const auto& codes = LanguageUtil::CountryCodes();
    auto found = codes.find(language);
    return found == codes.end() ? std::string() : found->second;
}

}  // namespace

// The table is built on the first call and lives until the process ends, so the returned reference
// stays valid. Codes are not unique: Chinese and ChineseSimplified both give "zh-CN", so a code
// cannot be mapped back to one language.
const std::map<SystemLanguage, std::string>& LanguageUtil::CountryCodes() {
    static const std::map<SystemLanguage, std::string> countryCodes = {
        {SystemLanguage::Afrikaans, "af-ZA"},
        {SystemLanguage::Arabic, "ar-SA"},
        {SystemLanguage::Basque, "eu-ES"},
        {SystemLanguage::Belarusian, "be-BY"},
        {SystemLanguage::Bulgarian, "bg-BG"},
        {SystemLanguage::Catalan, "ca-ES"},
        {SystemLanguage::Chinese, "zh-CN"},
        {SystemLanguage::Czech, "cs-CZ"},
        {SystemLanguage::Danish, "da-DK"},
        {SystemLanguage::Dutch, "nl-NL"},
        {SystemLanguage::English, "en-US"},
        {SystemLanguage::Estonian, "et-EE"},
        {SystemLanguage::Faroese, "fo-FO"},
        {SystemLanguage::Finnish, "fi-FI"},
        {SystemLanguage::French, "fr-FR"},
        {SystemLanguage::German, "de-DE"},
        {SystemLanguage::Greek, "el-GR"},
        {SystemLanguage::Hebrew, "he-IL"},
        {SystemLanguage::Hungarian, "hu-HU"},
        {SystemLanguage::Icelandic, "is-IS"},
        {SystemLanguage::Indonesian, "id-ID"},
        {SystemLanguage::Italian, "it-IT"},
        {SystemLanguage::Japanese, "ja-JP"},
        {SystemLanguage::Korean, "ko-KR"},
        {SystemLanguage::Latvian, "lv-LV"},
        {SystemLanguage::Lithuanian, "lt-LT"},
        {SystemLanguage::Norwegian, "no-NO"},
        {SystemLanguage::Polish, "pl-PL"},
        {SystemLanguage::Portuguese, "pt-PT"},
        {SystemLanguage::Romanian, "ro-RO"},
        {SystemLanguage::Russian, "ru-RU"},
        {SystemLanguage::SerboCroatian, "sr-RS"},
        {SystemLanguage::Slovak, "sk-SK"},
        {SystemLanguage::Slovenian, "sl-SI"},
        {SystemLanguage::Spanish, "es-ES"},
        {SystemLanguage::Swedish, "sv-SE"},
        {SystemLanguage::Thai, "th-TH"},
        {SystemLanguage::Turkish, "tr-TR"},
        {SystemLanguage::Ukrainian, "uk-UA"},
        {SystemLanguage::Vietnamese, "vi-VN"},
        {SystemLanguage::ChineseSimplified, "zh-CN"},
        {SystemLanguage::ChineseTraditional, "zh-TW"},
        {SystemLanguage::Unknown, "zz-US"},
    };
    return countryCodes;
}

// Unknown has an entry of its own and gives "zz"; the "EN" fallback is for values absent from the
// table. That fallback is upper case while the stored language parts are lower case, so callers
// comparing results must allow for both.
std::string LanguageUtil::Get2LetterIsoCode(SystemLanguage language) {
    const std::string code = CodeOf(language);
    if (code.empty()) return "EN";
    // Without a hyphen, find returns npos and substr yields the whole code.
    return code.substr(0, code.find('-'));
}

std::string LanguageUtil::Get2LetterCountryCode(SystemLanguage language) {
    const std::string code = CodeOf(language);
    const auto hyphen = code.find('-');
    if (code.empty() || hyphen == std::string::npos) return "US";
    // For "zh-TW" the hyphen is at index 2, so the text from index 3, "TW", is returned. The npos
    // case has to be handled before this, because npos + 1 wraps to 0 and would return the whole
    // code.
    return code.substr(hyphen + 1);
}

std::string LanguageUtil::Get2LetterIsoCodeFromSystemLanguage() {
    return Get2LetterIsoCode(Application::systemLanguage());
}

std::string LanguageUtil::Get2LetterCountryCodeFromSystemLanguage() {
    return Get2LetterCountryCode(Application::systemLanguage());
}

}  // namespace VelomarkAds
