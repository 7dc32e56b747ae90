#pragma once

#include <chrono>
#include <httplib.h>
#include <stdexcept>
#include <thread>

namespace test_support {

// A fake's server on a free loopback port, served on a thread of its own until it is destroyed.
class LoopbackServer
{
public:
    // Starts serving the routes already set on `server`; returns once it listens.
    explicit LoopbackServer(httplib::Server& server) : server_(server)
    {
        server_.set_keep_alive_timeout(2);
        // Headers and body go out as separate writes: without this, Nagle's algorithm and
        // delayed acknowledgements add tens of milliseconds to every answer.
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        start();
    }
    ~LoopbackServer() { pause(); }

    // Stops listening, so that connections to the port are refused, until resume().
    void pause()
    {
        if (!thread_.joinable())
            return;
        server_.stop();
        thread_.join();
    }
    // Listens on the same port again.
    void resume()
    {
        if (thread_.joinable())
            return;
        if (!server_.bind_to_port("127.0.0.1", port_))
            throw std::runtime_error("the loopback port was taken while paused");
        start();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::string base_url() const
    {
        return "http://127.0.0.1:" + std::to_string(port_);
    }

private:
    void start()
    {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace test_support
