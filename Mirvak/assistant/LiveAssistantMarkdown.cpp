#include "Mirvak/assistant/LiveAssistantMarkdown.h"

#include <md4c.h>

#include <cctype>

namespace mirvak {

namespace {

struct Reader {
    std::vector<MarkdownRun>* runs = nullptr;
    int strong = 0;
    int emphasis = 0;
    int code = 0;
    int strikethrough = 0;
    std::vector<std::string> links;

    void add(std::string_view text) {
        MarkdownRun run{std::string(text), strong > 0, emphasis > 0, code > 0, strikethrough > 0,
                        links.empty() ? std::string() : links.back()};
        addRun(*runs, std::move(run));
    }

    static void addRun(std::vector<MarkdownRun>& runs, MarkdownRun run) {
        if (run.text.empty()) {
            return;
        }
        if (!runs.empty()) {
            MarkdownRun& last = runs.back();
            if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code &&
                last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += run.text;
                return;
            }
        }
        runs.push_back(std::move(run));
    }
};

MarkdownRun plainRun(std::string_view text) {
    MarkdownRun run;
    run.text = text;
    return run;
}

Reader& readerOf(void* userdata) {
    return *static_cast<Reader*>(userdata);
}

int enterBlock(MD_BLOCKTYPE type, void*, void*) {
    // Escaping leaves only paragraphs; anything else means a marker got
    // through, and the answer is better shown as typed.
    return type == MD_BLOCK_DOC || type == MD_BLOCK_P ? 0 : 1;
}

int leaveBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int changeSpan(MD_SPANTYPE type, void* detail, void* userdata, int step) {
    Reader& reader = readerOf(userdata);
    switch (type) {
    case MD_SPAN_STRONG:
        reader.strong += step;
        return 0;
    case MD_SPAN_EM:
        reader.emphasis += step;
        return 0;
    case MD_SPAN_CODE:
        reader.code += step;
        return 0;
    case MD_SPAN_DEL:
        reader.strikethrough += step;
        return 0;
    case MD_SPAN_A:
        if (step > 0) {
            const auto* link = static_cast<const MD_SPAN_A_DETAIL*>(detail);
            reader.links.emplace_back(link->href.text, link->href.size);
        } else if (!reader.links.empty()) {
            reader.links.pop_back();
        }
        return 0;
    case MD_SPAN_IMG: // the description is shown as text
    case MD_SPAN_LATEXMATH:
    case MD_SPAN_LATEXMATH_DISPLAY:
    case MD_SPAN_WIKILINK:
    case MD_SPAN_U:
        return 0;
    }
    return 0;
}

int enterSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    return changeSpan(type, detail, userdata, 1);
}

int leaveSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    return changeSpan(type, detail, userdata, -1);
}

int text(MD_TEXTTYPE type, const MD_CHAR* characters, MD_SIZE size, void* userdata) {
    Reader& reader = readerOf(userdata);
    switch (type) {
    case MD_TEXT_NULLCHAR:
        reader.add("\xEF\xBF\xBD");
        return 0;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        // Each line is read on its own, so these only come from a line's
        // own trailing break marks; the break itself is added by the
        // caller.
        return 0;
    case MD_TEXT_NORMAL:
    case MD_TEXT_ENTITY:
    case MD_TEXT_CODE:
    case MD_TEXT_HTML:
    case MD_TEXT_LATEXMATH:
        reader.add(std::string_view(characters, size));
        return 0;
    }
    return 0;
}

bool onlyOf(std::string_view line, std::string_view characters) {
    return line.find_first_not_of(characters) == std::string_view::npos;
}

// The line (without its indentation) with a backslash before the first
// character that would start a block, so that md4c reads it as text.
std::string escapedBlockMarker(std::string_view line) {
    if (line.empty()) {
        return {};
    }
    const char first = line.front();
    const auto escapeAt = [&](std::size_t position) {
        std::string result(line);
        result.insert(position, 1, '\\');
        return result;
    };
    const bool followedByBlank = line.size() == 1 || line[1] == ' ' || line[1] == '\t';
    switch (first) {
    case '#':
    case '>':
    case '=':
    case '|':
        return escapeAt(0);
    case '-':
    case '+':
    case '*':
    case '_': {
        // A list mark, or a thematic break of three or more marks.
        const std::string marks = std::string(1, first) + " \t";
        if ((followedByBlank && first != '_') || onlyOf(line, marks)) {
            return escapeAt(0);
        }
        return std::string(line);
    }
    case '`':
    case '~':
        if (line.starts_with(std::string(3, first))) {
            return escapeAt(0);
        }
        return std::string(line);
    default:
        break;
    }
    std::size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
        ++digits;
    }
    if (digits > 0 && digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')')) {
        return escapeAt(digits);
    }
    return std::string(line);
}

} // namespace

std::optional<std::vector<MarkdownRun>> readInlineMarkdown(std::string_view answer) {
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;

    std::vector<MarkdownRun> runs;
    std::size_t lineStart = 0;
    while (true) {
        const std::size_t lineEnd = answer.find('\n', lineStart);
        std::string_view line = answer.substr(lineStart, lineEnd == std::string_view::npos ? answer.npos
                                                                                           : lineEnd - lineStart);
        // Indentation and trailing blanks are kept as typed around the
        // part md4c reads.
        const std::size_t contentStart = line.find_first_not_of(" \t\r");
        if (contentStart == std::string_view::npos) {
            Reader::addRun(runs, plainRun(line));
        } else {
            const std::size_t contentEnd = line.find_last_not_of(" \t\r") + 1;
            Reader::addRun(runs, plainRun(line.substr(0, contentStart)));
            const std::string content = escapedBlockMarker(line.substr(contentStart, contentEnd - contentStart));
            Reader reader;
            reader.runs = &runs;
            if (md_parse(content.data(), static_cast<MD_SIZE>(content.size()), &parser, &reader) != 0) {
                return std::nullopt;
            }
            Reader::addRun(runs, plainRun(line.substr(contentEnd)));
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        Reader::addRun(runs, plainRun("\n"));
        lineStart = lineEnd + 1;
    }
    return runs;
}

} // namespace mirvak
