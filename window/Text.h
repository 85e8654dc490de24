// The codec's texts, which are UTF-8, as the window shows them.
#pragma once

#include <QString>
#include <string_view>

namespace vantrel {

inline QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace vantrel
