#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One stretch of an answer with the same look.
struct MarkdownRun {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    std::string link; // the target when the stretch is a link's text

    bool operator==(const MarkdownRun&) const = default;
};

// Reads a live answer as Markdown with inline syntax only (strong,
// emphasis, code, strikethrough, links), through md4c, one line at a time.
// Block syntax never acts: a line's leading markers (headings, quotes,
// list marks, fences, thematic breaks) are escaped and its indentation is
// kept as text, and every line break and blank line stays where it was.
// Raw HTML is not interpreted. Nothing when the reader reports an error or
// meets a block other than a paragraph; the caller then shows the plain
// text. Adjacent stretches with the same look are merged.
std::optional<std::vector<MarkdownRun>> readInlineMarkdown(std::string_view answer);

} // namespace mirvak
