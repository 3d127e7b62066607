#pragma once

namespace VelomarkAds {

// How "$id", "$ref", "$type" and other metadata members are treated when a plan is read.
enum class MetadataPropertyHandling {
    Ignore,  // read as ordinary members: no object identities or type names are resolved
};

// What happens to a JSON string that is shaped like a date ("2024-05-03T09:00:00Z").
enum class DateParseHandling {
    None,  // it stays the exact text it was
};

// The form of date values, for models that carry any (the week plan has none).
enum class DateTimeStyles {
    IsoAssumeUniversal,  // ISO 8601 both ways; a value without a zone is taken as UTC
};

// Serializer settings of the notification plan's JSON form. The plan's readers and writers all
// use Converter::Settings; only the output layout may be changed by a caller (the check tool
// pretty-prints with it).
struct JsonSettings {
    MetadataPropertyHandling metadataPropertyHandling = MetadataPropertyHandling::Ignore;
    DateParseHandling dateParseHandling = DateParseHandling::None;
    DateTimeStyles dateTimeStyles = DateTimeStyles::IsoAssumeUniversal;
    // Spaces per level when writing; negative writes one line, which is the plan's written form.
    int indent = -1;
};

class Converter {
public:
    static constexpr JsonSettings Settings{};
};

}  // namespace VelomarkAds
