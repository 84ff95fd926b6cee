#include "App/PlatformUtilities.h"

#include "PlatformLib/JobManager.h"

#include "support/Environment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A plain HTTP server on 127.0.0.1 that records the requests it is sent. It answers a
// request only once the test lets it (or after a grace period, marking that it had to wait).
class LoopbackServer {
public:
    // Every request gets this answer (its head ends the connection).
    explicit LoopbackServer(std::string answerHead = "HTTP/1.1 204 No Content\r\n")
        : answer(std::move(answerHead) + "Content-Length: 0\r\nConnection: close\r\n\r\n") {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        listen(listener, 4);
        worker = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        Release();
        worker.join();
        close(listener);
    }

    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    bool WaitForRequests(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return requests.size() >= n; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    // True when a request had to wait for the test longer than the grace period.
    std::atomic<bool> keptWaiting{false};

private:
    void Serve() {
        // Serves until the test has released it and no further connection comes in a while.
        for (;;) {
            pollfd ready{listener, POLLIN, 0};
            bool done;
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = released;
            }
            if (poll(&ready, 1, done ? 200 : 20000) <= 0)
                return;
            int connection = accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            {
                std::unique_lock<std::mutex> lock(mutex);
                requests.push_back(request);
                changed.notify_all();
                if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; }))
                    keptWaiting = true;
            }
            (void)!write(connection, answer.data(), answer.size());
            close(connection);
        }
    }

    const std::string answer;
    int listener = -1;
    int port = 0;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> requests;
    bool released = false;
};

// Finishes what the job manager's workers have done, until every queue is idle.
bool WaitForIdleQueues() {
    PlatformLib::JobManager* manager = PlatformLib::JobManager::Get();
    for (int round = 0; round < 20000; ++round) {
        bool idle = true;
        for (int i = 0; i < manager->GetQueueCount(); ++i) {
            PlatformLib::JobQueue* queue = manager->GetQueue(i);
            queue->ProcessFinishedJobs();
            if (!queue->IsIdle())
                idle = false;
        }
        if (idle)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(PingURLTest, ReturnsAtOnceAndAWorkerSendsOneUncachedGet) {
    qotest::Environment env;
    for (const char* proxy :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.set(proxy, nullptr);
    LoopbackServer server;

    EXPECT_FALSE(PingURL("file:///etc/passwd"));
    EXPECT_FALSE(PingURL(("ftp://127.0.0.1/x")));
    EXPECT_FALSE(PingURL(nullptr));

    // The server holds its answer until the call has come back: a ping that blocked the
    // caller would keep it waiting past its grace period.
    ASSERT_TRUE(PingURL(server.Url("/click?id=7").c_str()));
    ASSERT_TRUE(server.WaitForRequests(1));
    server.Release();
    EXPECT_TRUE(WaitForIdleQueues());
    EXPECT_FALSE(server.keptWaiting);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /click?id=7 HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST(PingURLTest, ARedirectIsNotFollowed) {
    qotest::Environment env;
    for (const char* proxy :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.set(proxy, nullptr);
    // A followed redirect would come back here as a second request (or, once the server has
    // stopped, hang the worker past the wait for idle queues).
    LoopbackServer server("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n");
    ASSERT_TRUE(PingURL(server.Url("/moved").c_str()));
    ASSERT_TRUE(server.WaitForRequests(1));
    server.Release();
    EXPECT_TRUE(WaitForIdleQueues());
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /moved HTTP/1.1\r\n", 0), 0u) << requests[0];
}

} // namespace
