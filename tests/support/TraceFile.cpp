/*
 * Reads the trace file the programs append to, and finds lines in it that contain all of a set of
 * texts. Each call reads the whole file again, so indexes taken from lines().size() stay valid for
 * later calls and let a caller look only at lines written after a mark.
 */
#include "tests/support/TraceFile.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace testsupport {

namespace {
// Every text must occur somewhere in the line. An empty list matches any line.
bool matches(const std::string& line, const std::vector<std::string>& texts)
{
    for (const auto& t : texts) {
        if (line.find(t) == std::string::npos)
            return false;
    }
    return true;
}
} // namespace

TraceFile::TraceFile(std::string path)
    : m_path(std::move(path))
{
}

std::vector<std::string> TraceFile::lines() const
{
    std::vector<std::string> out;
    // A file that does not exist yet simply gives no lines.
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

bool TraceFile::contains(const std::vector<std::string>& texts) const
{
    for (const auto& line : lines()) {
        if (matches(line, texts))
            return true;
    }
    return false;
}

std::string TraceFile::waitFor(const std::vector<std::string>& texts, int timeoutMs) const
{
    return waitFor(texts, timeoutMs, 0);
}

std::string TraceFile::waitFor(const std::vector<std::string>& texts, int timeoutMs, std::size_t fromLine) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        const std::vector<std::string> all = lines();
        for (std::size_t i = fromLine; i < all.size(); ++i) {
            if (matches(all[i], texts))
                return all[i];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

} // namespace testsupport
