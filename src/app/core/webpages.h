#pragma once

// The Help menu's web pages: documentation, replay files, maps and the site's home page, all on
// the site that [Help] BaseURL of the program settings names. Only an http or https address with
// a host counts; anything else leaves the items without a page.

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

struct WebPageItem
{
    const char* ItemName;
    const char* Path; // below the base address
};

// "Documentation", "Replay Files", "Maps" and the site's home page, in menu order.
const std::array<WebPageItem, 4>& WebPageItems();
inline constexpr const char* WebSiteItemName = "mnuLaunchWebSite";

// The base address the setting names; none when it is empty or not an http(s) address with a host.
std::optional<QUrl> WebPageBase(const QString& setting);
// The page of `path` below the base (the base's own path kept, one "/" between).
QUrl WebPageAddress(const QUrl& base, const QString& path);
