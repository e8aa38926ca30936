#include "hosts/results_file.h"

#include <emscripten.h>

// A page has no file to append to: each drill's line, with the header, goes
// to the page, which offers it as a file of its own to download.

EM_JS(void, page_results, (const char* text, int length), {
    Module.page.results(UTF8ToString(text, length));
});

namespace debit_credit {

int open_results_file(ResultsFile& file, const std::string& path)
{
    file.path = path;
    return 0;
}

int append_results(ResultsFile&, const std::string& header, const std::string& line)
{
    const std::string text = header + line;
    page_results(text.data(), int(text.size()));
    return 0;
}

} // namespace debit_credit
