// A request of the API as the HTTP layer read it, and the answer to write back.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct ApiRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string address;  // the peer's
    const std::string* header(const std::string& lowerName) const;
};

struct ApiResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace server
