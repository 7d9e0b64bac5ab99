// The five editions of the archive, by the code the archive's first word gives each.
//
// Naming: every public name of this library is in PascalCase (types, functions,
// members, enumerators); parameters are camelCase.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarrow {

enum class Edition : std::uint8_t {
    EditionDemo = 0,
    EditionPcRetail = 24,
    EditionPcShareware = 25,
    EditionMacRetail = 124,
    EditionMacShareware = 125,
};

// "demo", "pc-retail", "pc-shareware", "mac-retail" or "mac-shareware".
constexpr std::string_view EditionKey(Edition edition) noexcept {
    switch (edition) {
    case Edition::EditionDemo: return "demo";
    case Edition::EditionPcRetail: return "pc-retail";
    case Edition::EditionPcShareware: return "pc-shareware";
    case Edition::EditionMacRetail: return "mac-retail";
    case Edition::EditionMacShareware: return "mac-shareware";
    }
    return "unknown";
}

// "demo", "PC retail", "PC shareware", "Mac retail" or "Mac shareware": for people.
constexpr std::string_view EditionName(Edition edition) noexcept {
    switch (edition) {
    case Edition::EditionDemo: return "demo";
    case Edition::EditionPcRetail: return "PC retail";
    case Edition::EditionPcShareware: return "PC shareware";
    case Edition::EditionMacRetail: return "Mac retail";
    case Edition::EditionMacShareware: return "Mac shareware";
    }
    return "unknown";
}

// True for the demo and both PC editions: entries with a header, stored or compressed.
constexpr bool HasEntryHeaders(Edition edition) noexcept {
    return edition == Edition::EditionDemo || edition == Edition::EditionPcRetail ||
           edition == Edition::EditionPcShareware;
}

// The edition that `key` (as EditionKey gives it) names among those an archive can
// be written in (all but Mac retail, whose layout is not known); none for another.
constexpr std::optional<Edition> WritableEditionKeyed(std::string_view key) noexcept {
    for (Edition edition :
         {Edition::EditionDemo, Edition::EditionPcShareware, Edition::EditionPcRetail, Edition::EditionMacShareware})
        if (EditionKey(edition) == key) return edition;
    return std::nullopt;
}

// The name list file that serves the edition: "Demo.txt" for the demo, "Retail.txt"
// for the others (Mac retail uses none).
constexpr std::string_view NameListFileName(Edition edition) noexcept {
    return edition == Edition::EditionDemo ? "Demo.txt" : "Retail.txt";
}

}  // namespace quarrow
