// The heads of the download server's answers (applib::ResponseHead), fed line by line as
// libcurl hands them over (each line with its line end; the input is cut after every line
// feed). Rules: the counts are never below -1 (-1: not given); a status line starts a new answer
// with nothing known; a head ends only at a blank line, and never for an interim (1xx) answer or
// a redirect that names where to go; a Content-Length of plain digits is that length.
#include "applib/ResponseHead.h"
#include "fuzz/FuzzSupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// "Content-Length: <digits>" (any case, blanks around), the digits' value when it fits; else -1.
qint64 plainContentLength(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0 || text.left(colon).trimmed().toLower() != "content-length")
        return -1;
    const QByteArray value = text.mid(colon + 1).trimmed();
    if (value.isEmpty())
        return -1;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return -1;
    }
    bool ok = false;
    const qint64 length = value.toLongLong(&ok);
    return ok ? length : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    applib::ResponseHead head;
    bool location = false;
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype end = input.indexOf('\n', at);
        const qsizetype next = end < 0 ? input.size() : end + 1;
        const QByteArray line = input.mid(at, next - at);
        at = next;

        const bool final = head.feed(line.constData(), static_cast<std::size_t>(line.size()));
        const QByteArray text = line.trimmed();
        FUZZ_CHECK(head.contentLength() >= -1 && head.rangeStart() >= -1 && head.rangeTotal() >= -1,
                   line.toStdString());
        if (text.startsWith("HTTP/")) {
            location = false;
            FUZZ_CHECK(!final && head.contentLength() == -1 && head.rangeStart() == -1 && head.rangeTotal() == -1,
                       "a status line kept the last answer's fields");
            continue;
        }
        const qsizetype colon = text.indexOf(':');
        if (colon > 0 && text.left(colon).trimmed().toLower() == "location")
            location = !text.mid(colon + 1).trimmed().isEmpty();
        if (!text.isEmpty()) {
            FUZZ_CHECK(!final, "a head ended at the line " + line.toStdString());
            const qint64 length = plainContentLength(line);
            if (length >= 0)
                FUZZ_CHECK(head.contentLength() == length, line.toStdString());
            continue;
        }
        const long status = head.status();
        const bool interim = status >= 100 && status < 200;
        const bool followed = status >= 300 && status < 400 && location;
        FUZZ_CHECK(final == (!interim && !followed), "status " + std::to_string(status));
    }
    return 0;
}
