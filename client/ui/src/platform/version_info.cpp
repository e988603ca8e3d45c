/*
 * Builds VersionInfo from the host's version map. An empty or missing product or company name
 * takes its default, while ProductVersion simply stays empty when absent.
 */
#include "platform/version_info.hpp"

namespace halvane::ui {

namespace {

QString textOr(const QVariantMap& block, const char* key, const char* fallback) {
    const QString text = block.value(QLatin1String(key)).toString();
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

}  // namespace

VersionInfo VersionInfo::fromVersionBlock(const QVariantMap& block) {
    return VersionInfo{
        .productName = textOr(block, "ProductName", "halvane"),
        .productVersion = block.value(QStringLiteral("ProductVersion")).toString(),
        .companyName = textOr(block, "CompanyName", "Halvane"),
    };
}

}  // namespace halvane::ui
