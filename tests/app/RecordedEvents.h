#pragma once
// The public attributes of the usage events the recording analytics kit received with a code,
// in the order they came.
#include <map>
#include <string>
#include <vector>

#include "platform/kits/AnalyticsKits.h"

namespace apptest {

inline std::vector<std::map<std::string, std::string>> recordedEvents(const orv::RecordingUMengClient& kit,
                                                                      const std::string& code) {
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& call : kit.calls("event")) {
        if (call.texts.at(0) != code) continue;
        std::map<std::string, std::string> attributes;
        if (call.attributes)
            for (const auto& [k, v] : *call.attributes) attributes[k] = v;
        out.push_back(std::move(attributes));
    }
    return out;
}

}  // namespace apptest
