/*
 * Lists the menu items with their paths, checks the configured base address and joins the two into
 * a page address.
 */
#include "app/core/webpages.h"

const std::array<WebPageItem, 4>& WebPageItems()
{
    static const std::array<WebPageItem, 4> items = {{
        {"mnuLaunchDocumentation", "/corvalo/documentation/"},
        {"mnuLaunchLogfiles", "/Logfiles/Zandor/"},
        {"mnuLaunchMaps", "/maps/"},
        {WebSiteItemName, "/"},
    }};
    return items;
}

std::optional<QUrl> WebPageBase(const QString& setting)
{
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // WebPageAddress replaces only the path, so a query, fragment or user name in the base would
    // be carried into every page address.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

QUrl WebPageAddress(const QUrl& base, const QString& path)
{
    QUrl page = base;
    QString basePath = base.path();
    // The item paths begin with a slash, so "/live/" and "/maps/" give "/live/maps/".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    page.setPath(basePath + path);
    return page;
}
