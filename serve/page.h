// The web page as GET / answers it: the built page with the address's texts
// put in, so that a shared link opens the same cover and a chat app's link
// preview shows it. No toolkit here: strings in, strings out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace serve {

// The six cover texts in kTextKeys order (UTF-8); a missing one keeps its
// preset.
using PageTexts = std::array<std::optional<std::string>, 6>;

// The built page cut at its two markers: `<!--cover-head-->` in the head,
// where the link preview's tags go, and `<!--cover-data-->` before the
// page's script, where the presets and the address's texts go as JSON.
class PageTemplate {
public:
    static constexpr std::string_view kHeadMarker = "<!--cover-head-->";
    static constexpr std::string_view kDataMarker = "<!--cover-data-->";

    // The page cut at its markers, or nothing with the reason in `error`:
    // each marker must be there exactly once, on a line of its own, the
    // head's before the data's.
    static std::optional<PageTemplate> parse(std::string_view html, std::string& error);

    // The page for `texts`, its links made from `base` (a scheme and host,
    // perhaps a path, no trailing slash). `presets` are the window's own
    // texts, for the page to start its fields with.
    std::string fill(const std::string& base, const PageTexts& texts, const std::array<std::string, 6>& presets) const;

private:
    std::string head_, middle_, tail_;
};

// The query of a link to the page for `texts`: the keys given, in kTextKeys
// order, each value percent-encoded (RFC 3986 unreserved characters left as
// they are, a space as %20). Empty when no text is given.
std::string shareQuery(const PageTexts& texts);

// Text for an HTML attribute value in double quotes.
std::string htmlAttribute(std::string_view text);

// A JSON string (quotes included) that can stand inside a script element:
// besides what JSON needs, `<`, `>`, `&`, U+2028 and U+2029 are \u escapes,
// so no text can end the element or start a comment. `utf8` must be valid.
std::string scriptJsonString(std::string_view utf8);

// Whether a Host header is a host[:port] that can go into a link as it is:
// letters, digits and `.-:[]` only, at most 255 of them.
bool linkableHost(std::string_view host);

// A public address for links ("https://covers.example.org",
// "http://host:8080/covers") as the server takes it: http or https, a host
// as linkableHost() takes it, then an optional path of plain characters; no
// query, fragment or user. The trailing slashes are dropped. Nothing when
// it is none.
std::optional<std::string> publicBase(std::string_view url);

} // namespace serve
