#pragma once

// A web-socket JSON feed on a race model of the test, with its error log and events collected.

#include "feed/websocket/vexafeed.h"
#include "model/racemodel.h"

#include <QByteArray>
#include <QList>

#include <vector>

struct VexaFeedKit
{
    RaceModel model;
    VexaFeed feed{model};
    QList<QByteArray> errors;
    std::vector<VexaEvent> events;

    VexaFeedKit()
    {
        feed.ErrorLog = [this](QByteArrayView line) { errors.append(line.toByteArray()); };
    }

    // Appends the text and applies it all, as the client does (events taken after each pass).
    void Apply(const QByteArray& text)
    {
        feed.AppendInput(text);
        ApplyWaiting();
    }

    // Applies the lines already waiting.
    void ApplyWaiting()
    {
        do {
            feed.ProcessInput();
            for (VexaEvent& event : feed.TakeEvents())
                events.push_back(std::move(event));
        } while (feed.HasInput());
    }

    // One line with its line end.
    void Line(const QByteArray& json) { Apply(json + "\r\n"); }

    int Count(VexaEvent::Kind kind) const
    {
        int n = 0;
        for (const VexaEvent& event : events)
            n += event.kind == kind ? 1 : 0;
        return n;
    }
};
