#include "server/request_error.hpp"

namespace halvane::server {

namespace {

class RequestErrorCategory final : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "request"; }
    std::string message(int value) const override
    {
        switch (static_cast<RequestError>(value)) {
        case RequestError::unsupported_version: return "unsupported HTTP version";
        case RequestError::too_many_fields: return "too many header fields";
        case RequestError::body_too_large: return "body larger than allowed";
        case RequestError::body_undecodable: return "body cannot be decoded";
        }
        return "request error";
    }
};

}  // namespace

const boost::system::error_category& request_error_category()
{
    static const RequestErrorCategory category;
    return category;
}

}  // namespace halvane::server
