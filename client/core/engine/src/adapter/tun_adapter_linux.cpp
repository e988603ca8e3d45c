#include "adapter/tun_adapter_linux.hpp"

#include "adapter/link_setup_linux.hpp"
#include "adapter/resolved_dns_linux.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace halvane::engine {

namespace {

std::string system_failure(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// A TUN device of the settings' name, attached to a non-blocking descriptor owned by `device`.
std::expected<void, std::string> attach_device(asio::posix::stream_descriptor& device, const std::string& name)
{
    ifreq request{};
    if (name.empty() || name.size() >= sizeof(request.ifr_name)) {
        return std::unexpected("interface name \"" + name + "\" is not 1 to " +
                               std::to_string(sizeof(request.ifr_name) - 1) + " characters long");
    }
    struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } opened{::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    if (opened.fd < 0) {
        return std::unexpected(system_failure("opening /dev/net/tun", errno));
    }
    std::memcpy(request.ifr_name, name.data(), name.size());
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (::ioctl(opened.fd, TUNSETIFF, &request) != 0) {
        return std::unexpected(system_failure("creating interface " + name, errno));
    }
    // Only now: a descriptor that is not yet attached to a device reports an error to the runtime's
    // poller without ever waking it, so watching it earlier would leave reads waiting for good.
    boost::system::error_code error;
    device.assign(opened.fd, error);
    if (error) {
        return std::unexpected("watching /dev/net/tun: " + error.message());
    }
    opened.fd = -1;
    return {};
}

std::expected<void, std::string> configure_link(int if_index, const AdapterSettings& settings,
                                                EngineSink& sink)
{
    if (auto done = set_link_mtu(if_index, settings.mtu); !done) {
        return done;
    }
    if (auto done = add_link_address(if_index, settings.address, settings.destination, settings.netmask); !done) {
        return done;
    }
    if (settings.enabled) {
        if (auto done = bring_link_up(if_index); !done) {
            return done;
        }
    }
    if (settings.dns_servers.empty()) {
        return {};
    }
    const auto handoff = hand_dns_to_resolved(if_index, settings.dns_servers);
    if (!handoff) {
        return std::unexpected(handoff.error());
    }
    if (*handoff == DnsHandoff::resolver_absent) {
        sink.debug("systemd-resolved is not running; DNS servers of {} left unset", settings.name);
    }
    return {};
}

}  // namespace

std::expected<std::unique_ptr<TunAdapter>, std::string> TunAdapter::create(asio::any_io_executor executor,
                                                                          const AdapterSettings& settings,
                                                                          EngineSink& sink)
{
    // Every failure below drops `device`, which closes the descriptor and so removes the device.
    asio::posix::stream_descriptor device(executor);
    if (auto attached = attach_device(device, settings.name); !attached) {
        return std::unexpected(attached.error());
    }
    const auto if_index = static_cast<int>(::if_nametoindex(settings.name.c_str()));
    if (if_index == 0) {
        return std::unexpected(system_failure("finding interface " + settings.name, errno));
    }
    if (auto configured = configure_link(if_index, settings, sink); !configured) {
        return std::unexpected(configured.error());
    }
    return std::unique_ptr<TunAdapter>(new TunAdapter(std::move(device), if_index));
}

asio::awaitable<IoResult<std::size_t>> TunAdapter::read_packet(asio::mutable_buffer into)
{
    for (;;) {
        const auto cancellation = co_await asio::this_coro::cancellation_state;
        if (cancellation.cancelled() != asio::cancellation_type::none) {
            co_return std::unexpected(asio::error::operation_aborted);
        }
        const auto n = ::read(device_.native_handle(), into.data(), into.size());
        if (n >= 0) {
            co_return static_cast<std::size_t>(n);
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EBADFD) {
            co_return 0;  // the device was removed; no packet will come again
        }
        if (error != EAGAIN) {
            co_return std::unexpected(boost::system::error_code(error, boost::system::system_category()));
        }
        const auto [waited] =
            co_await device_.async_wait(asio::posix::descriptor_base::wait_read, asio::as_tuple(asio::use_awaitable));
        if (waited) {
            co_return std::unexpected(waited);
        }
    }
}

IoResult<void> TunAdapter::write_packet(asio::const_buffer packet)
{
    for (;;) {
        // The device takes a packet whole or not at all.
        if (::write(device_.native_handle(), packet.data(), packet.size()) >= 0) {
            return {};
        }
        if (errno != EINTR) {
            return std::unexpected(boost::system::error_code(errno, boost::system::system_category()));
        }
    }
}

AdapterFactory make_tun_adapter_factory(std::shared_ptr<EngineSink> sink)
{
    return [sink = std::move(sink)](asio::any_io_executor executor, const AdapterSettings& settings)
               -> std::expected<std::unique_ptr<Adapter>, std::string> {
        auto adapter = TunAdapter::create(std::move(executor), settings, *sink);
        if (!adapter) {
            return std::unexpected(adapter.error());
        }
        return std::unique_ptr<Adapter>(std::move(*adapter));
    };
}

}  // namespace halvane::engine
