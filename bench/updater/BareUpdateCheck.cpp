// The floor of the updater's start: a bare program that connects to the session port, sends one
// update check, reads one frame and starts a program. Usage: bare_update_check PORT PROGRAM
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    const std::string payload = "{\"ClientMD5\":\"\",\"CommandType\":2,\"Version\":\"2.1.2\"}\n";
    const uint32_t length = static_cast<uint32_t>(payload.size() + 4);
    std::string frame(reinterpret_cast<const char*>(&length), 4);
    frame += payload;
    if (::send(fd, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size()))
        return 1;
    char header[4];
    if (::recv(fd, header, 4, MSG_WAITALL) != 4)
        return 1;
    uint32_t answerLength = 0;
    std::memcpy(&answerLength, header, 4);
    std::string answer(answerLength - 4, '\0');
    if (::recv(fd, answer.data(), answer.size(), MSG_WAITALL) != static_cast<ssize_t>(answer.size()))
        return 1;
    pid_t child = 0;
    char start[] = "/start";
    char* childArgs[] = { argv[2], start, nullptr };
    if (::posix_spawn(&child, argv[2], nullptr, nullptr, childArgs, environ) != 0)
        return 1;
    ::close(fd);
    return 1; // as the updater ends after the hand-over
}
