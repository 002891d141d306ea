/*
 * Sets up a temporary root with a "files" folder, which the in-process dev service serves, and a
 * "local" folder for downloads, then starts that service on loopback with its log inside the same
 * root. Tests write remote files straight into the served folder and post or delete misbehaviour
 * rules through the service's /control/files endpoint. Afterwards they recover the requested Range
 * values by parsing the service log. The static helpers read, write and snapshot local files
 * without the service. When the temporary folder or the service fails, ok() is false and port() is
 * -1.
 */
#include "tests/applib/FileService.h"

#include "tests/support/InProcessDevService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

// Keeps the low 8 bits of each Mersenne Twister output, so the same size and seed always give the
// same bytes; size 0 gives an empty string.
std::string randomBytes(std::int64_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string out(static_cast<size_t>(size), '\0');
    for (auto& c : out)
        c = static_cast<char>(generator() & 0xFF);
    return out;
}

FileService::FileService()
{
    // Without a usable temporary root the service is never started: m_ok stays false and m_service
    // null, so port() returns -1.
    if (!m_root.isValid())
        return;
    QDir(m_root.path()).mkpath(QStringLiteral("files"));
    QDir(m_root.path()).mkpath(QStringLiteral("local"));

    // The callback points the log and the served folder into the temporary root, where makeFile(),
    // makeSparseFile() and logLines() expect them.
    m_service = testsupport::startInProcessDevService([this](devservice::DevServiceOptions& options) {
        options.logPath = root() + "/service.log";
        options.filesDir = root() + "/files";
    });
    // Ready only when the service object exists and its HTTP server is actually running.
    m_ok = m_service && m_service->http().is_running();
}

FileService::~FileService() = default;

int FileService::port() const
{
    return m_service ? m_service->httpPort() : -1;
}

std::string FileService::root() const
{
    return m_root.path().toStdString();
}

QString FileService::url(const std::string& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/files/%2").arg(port()).arg(QString::fromStdString(name));
}

QString FileService::localPath(const std::string& name) const
{
    return m_root.path() + QStringLiteral("/local/") + QString::fromStdString(name);
}

std::string FileService::makeFile(const std::string& name, std::int64_t size, unsigned seed)
{
    std::string content = randomBytes(size, seed);
    // Truncates any earlier file of that name. The returned bytes let a test compare a download
    // against exactly what was served.
    std::ofstream out(root() + "/files/" + name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

void FileService::makeSparseFile(const std::string& name, std::int64_t size)
{
    QFile file(QString::fromStdString(root() + "/files/" + name));
    // resize() extends the file without writing data, so large sizes cost no disk blocks. A
    // failure is reported as a non-fatal test failure and the test goes on.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        ADD_FAILURE() << "cannot make the sparse file " << name;
}

int FileService::postRule(const std::string& body)
{
    httplib::Client client("127.0.0.1", port());
    const auto answer = client.Post("/control/files", body, "application/json");
    // -1 means no HTTP answer at all, e.g. a refused connection, kept apart from any real status
    // code.
    return answer ? answer->status : -1;
}

bool FileService::setRule(const std::string& json)
{
    return postRule(json) == 200;
}

void FileService::clearRules()
{
    httplib::Client client("127.0.0.1", port());
    client.Delete("/control/files");
}

std::vector<std::string> FileService::logLines() const
{
    // A missing log yields an empty list, so ranges() then returns nothing.
    std::ifstream in(root() + "/service.log");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FileService::ranges(const std::string& name) const
{
    // Expects lines such as "files GET /files/a.bin range=bytes=0-99 …" and keeps the text up to
    // the next space, here "bytes=0-99". When no space follows, find() returns npos and the whole
    // rest is kept.
    const std::string prefix = "files GET /files/" + name + " range=";
    std::vector<std::string> out;
    for (const auto& line : logLines()) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = line.substr(prefix.size());
        out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
}

std::string FileService::readFile(const QString& path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void FileService::writeFile(const QString& path, const std::string& content)
{
    // Creates the parent folders first so the ofstream can open a path in a folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool FileService::exists(const QString& path)
{
    return QFile::exists(path);
}

std::map<std::string, std::string> FileService::snapshot(const QString& root)
{
    std::map<std::string, std::string> tree;
    // Hidden and system entries are included, and links to folders are listed but not descended
    // into, because FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const std::string relative = QDir(root).relativeFilePath(path).toStdString();
        // The link test must come first, since isDir() follows a link to a folder. The std::map
        // sorts by relative path, so two snapshots compare equal regardless of iteration order.
        if (info.isSymLink())
            tree[relative] = "link:" + info.symLinkTarget().toStdString();
        else if (info.isDir())
            tree[relative] = "folder";
        else
            tree[relative] = "file:" + std::to_string(info.permissions()) + ":" + readFile(path);
    }
    return tree;
}

} // namespace testsupport
