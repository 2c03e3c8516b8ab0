/*
 * Ties the members of the two telemetry structs to their byte offsets in packed records of 590 and
 * 20 bytes. Each table is built on the first call of its Layout() and the same object is returned
 * from then on. The offsets are given by hand, so a change of a member's packed size moves every
 * offset after it and the record size.
 */
#include "model/telemetry.h"

const TypeLayout& TTelemetryData::Layout()
{
    using T = TTelemetryData;
    // Entries run in offset order, not in the struct's order: SampleTime is declared first but
    // lies at 1, behind the one-byte TelemetryValid. Each offset is the previous one plus that
    // member's packed size: SampleTime 1 + 8 = 9, Reserved9 9 + 36 = 45 for Speed. The last entry
    // closes the record: 582 + 8 = 590.
    static const TypeLayout layout =
        RecordLayout<T>("TTelemetryData", 590,
                        {
                            LAYOUT_FIELD(T, 0, TelemetryValid),      LAYOUT_FIELD(T, 1, SampleTime),
                            LAYOUT_FIELD(T, 9, Reserved9),           LAYOUT_FIELD(T, 45, Speed),
                            LAYOUT_FIELD(T, 53, Reserved53),         LAYOUT_FIELD(T, 165, Reserved165),
                            LAYOUT_FIELD(T, 173, Reserved173),       LAYOUT_FIELD(T, 181, Reserved181),
                            LAYOUT_FIELD(T, 189, Reserved189),       LAYOUT_FIELD(T, 197, Reserved197),
                            LAYOUT_FIELD(T, 205, PushToPassCount),   LAYOUT_FIELD(T, 213, Reserved213),
                            LAYOUT_FIELD(T, 221, BiometricValues),   LAYOUT_FIELD(T, 277, Reserved277),
                            LAYOUT_FIELD(T, 285, TireText),          LAYOUT_FIELD(T, 293, PushToPassTime),
                            LAYOUT_FIELD(T, 301, PushToPassOn),      LAYOUT_FIELD(T, 302, Reserved302),
                            LAYOUT_FIELD(T, 314, EstimatedDistance), LAYOUT_FIELD(T, 322, LastEstimateTime),
                            LAYOUT_FIELD(T, 330, DisplayDistance),   LAYOUT_FIELD(T, 338, PaceRatio),
                            LAYOUT_FIELD(T, 346, CurrentGroupLine),  LAYOUT_FIELD(T, 350, Reserved350),
                            LAYOUT_FIELD(T, 354, CurrentSection),    LAYOUT_FIELD(T, 358, CurrentTimeLine),
                            LAYOUT_FIELD(T, 362, LineIndex),         LAYOUT_FIELD(T, 366, LastLine),
                            LAYOUT_FIELD(T, 374, LineTrackStatus),   LAYOUT_FIELD(T, 382, LineElapsed),
                            LAYOUT_FIELD(T, 386, Reserved386),       LAYOUT_FIELD(T, 518, Reserved518),
                            LAYOUT_FIELD(T, 526, Reserved526),       LAYOUT_FIELD(T, 534, Latitude),
                            LAYOUT_FIELD(T, 542, Longitude),         LAYOUT_FIELD(T, 550, Reserved550),
                            LAYOUT_FIELD(T, 574, GpsTime),           LAYOUT_FIELD(T, 582, Reserved582),
                        });
    return layout;
}

const TypeLayout& ArrayOfTelemetryData::Layout()
{
    using T = ArrayOfTelemetryData;
    // A string or list takes an 8-byte slot whatever its length: Name fills 0 to 7, Reserved8 the
    // 4 bytes from 8, and Samples 12 to 19, which gives 20.
    static const TypeLayout layout = RecordLayout<T>("ArrayOfTelemetryData", 20,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Name),
                                                         LAYOUT_FIELD(T, 8, Reserved8),
                                                         LAYOUT_FIELD(T, 12, Samples),
                                                     });
    return layout;
}
