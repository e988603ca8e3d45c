#include "adapter/tun_adapter_linux.hpp"

#include "adapter/link_setup_linux.hpp"
#include "adapter/resolved_dns_linux.hpp"
#include "adapter/tun_coalesce_linux.hpp"
#include "io/cancellation.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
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
    request.ifr_flags = IFF_TUN | IFF_NO_PI | IFF_VNET_HDR;
    if (::ioctl(opened.fd, TUNSETIFF, &request) != 0) {
        return std::unexpected(system_failure("creating interface " + name, errno));
    }
    // A persistent device of this name, left by an earlier program, has just been taken over: it
    // stops being persistent, so that it goes with this adapter like a device of our own.
    if (::ioctl(opened.fd, TUNSETPERSIST, 0) != 0) {
        return std::unexpected(system_failure("taking over interface " + name, errno));
    }
    // The system then hands over TCP data in pieces of up to 64 KiB, so a read carries many packets'
    // worth. Without the offloads every packet simply comes alone.
    (void)::ioctl(opened.fd, TUNSETOFFLOAD, TUN_F_CSUM | TUN_F_TSO4 | TUN_F_TSO6);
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
    if (auto done = remove_link_addresses(if_index); !done) {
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
    if (handoff->outcome == DnsHandoff::Outcome::resolver_absent) {
        sink.debug("systemd-resolved is not running; DNS servers of {} left unset", settings.name);
    }
    if (handoff->outcome == DnsHandoff::Outcome::bus_unreachable) {
        sink.warn("system bus cannot be opened ({}); DNS servers of {} left unset", handoff->bus_failure,
                  settings.name);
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
        if (auto go_on = co_await not_cancelled(); !go_on) {
            co_return std::unexpected(go_on.error());
        }
        auto taken = try_read_packet(into);
        if (taken || taken.error() != asio::error::would_block) {
            co_return taken;
        }
        const auto [waited] =
            co_await device_.async_wait(asio::posix::descriptor_base::wait_read, asio::as_tuple(asio::use_awaitable));
        if (waited) {
            co_return std::unexpected(waited);
        }
    }
}

IoResult<std::size_t> TunAdapter::try_read_packet(asio::mutable_buffer into)
{
    const std::span area(static_cast<std::uint8_t*>(into.data()), into.size());
    for (;;) {
        if (!segments_.empty()) {
            return segments_.take(area);
        }
        const auto n = ::read(device_.native_handle(), read_area_.data(), read_area_.size());
        if (n > 0) {
            segments_.load(std::span(read_area_).first(static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) {
            return 0;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EBADFD) {
            return 0;  // the device was removed; no packet will come again
        }
        if (error == EAGAIN) {
            return std::unexpected(asio::error::would_block);
        }
        return std::unexpected(boost::system::error_code(error, boost::system::system_category()));
    }
}

namespace {

// Runs one write of a whole packet until it is not interrupted. The device refuses a payload that
// begins no IPv4 or IPv6 packet with EINVAL; that payload is dropped and the device stays usable.
template <typename Write>
IoResult<PacketWrite> hand_to_device(Write write)
{
    for (;;) {
        if (write() >= 0) {
            return PacketWrite::delivered;
        }
        const int error = errno;
        if (error == EINVAL) {
            return PacketWrite::dropped;
        }
        if (error != EINTR) {
            return std::unexpected(boost::system::error_code(error, boost::system::system_category()));
        }
    }
}

}  // namespace

IoResult<PacketWrite> TunAdapter::write_packet(asio::const_buffer packet)
{
    // The device takes a packet whole or not at all, after an offload header that asks nothing.
    static constexpr std::array<std::uint8_t, kOffloadHeaderSize> kPlainPacket{};
    const std::array<iovec, 2> parts{iovec{const_cast<std::uint8_t*>(kPlainPacket.data()), kPlainPacket.size()},
                                     iovec{const_cast<void*>(packet.data()), packet.size()}};
    return hand_to_device(
        [&] { return ::writev(device_.native_handle(), parts.data(), static_cast<int>(parts.size())); });
}

Adapter::WriteOutcome TunAdapter::write_packets(std::span<const asio::const_buffer> packets)
{
    WriteOutcome outcome;
    while (outcome.handled < packets.size()) {
        const auto rest = packets.subspan(outcome.handled);
        const auto run = coalescible_run(rest);
        IoResult<PacketWrite> written;
        if (run == 1) {
            written = write_packet(rest.front());
        } else {
            build_coalesced(rest.first(run), write_area_);
            written = write_whole(write_area_);
        }
        if (!written) {
            outcome.result = std::unexpected(written.error());
            break;
        }
        if (*written == PacketWrite::delivered) {
            for (const auto& packet : rest.first(run)) {
                outcome.delivered_bytes += packet.size();
            }
        }
        outcome.handled += run;
    }
    return outcome;
}

IoResult<PacketWrite> TunAdapter::write_whole(std::span<const std::uint8_t> bytes)
{
    return hand_to_device([&] { return ::write(device_.native_handle(), bytes.data(), bytes.size()); });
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
