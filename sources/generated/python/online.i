// Web requests and the local command channel.

// Requests and responses reach scripts as bare handles.
namespace WebUtils
{
class UrlRequest;
class UrlResponse;
typedef std::shared_ptr<UrlResponse> UrlResponsePtr;
}

%header_file("online/http/urlconnection.h")
%ignore WebUtils::Service::CustomPayload;
%ignore WebUtils::Service::ResponceRequestBond;
%header_file("online/http/service.h")
%header_file("ipc/channel/nngdialer.h")
