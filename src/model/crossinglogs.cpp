/*
 * Describes the layout of the two crossing-log records, giving each field's offset and the
 * record's total size. Each Layout method builds its description on the first call and returns
 * that same object afterwards.
 */
#include "model/crossinglogs.h"

const TypeLayout& TLineCrossings::Layout()
{
    using T = TLineCrossings;
    // Five fields spaced 8 apart end at 32 + 8 = 40, the total given here.
    static const TypeLayout layout = RecordLayout<T>("TLineCrossings", 40,
                                                     {
                                                         LAYOUT_FIELD(T, 0, TimeLine),
                                                         LAYOUT_FIELD(T, 8, LastCar),
                                                         LAYOUT_FIELD(T, 16, LastElapsed),
                                                         LAYOUT_FIELD(T, 24, LastTimeOfDay),
                                                         LAYOUT_FIELD(T, 32, Crossings),
                                                     });
    return layout;
}

const TypeLayout& TLapDetails::Layout()
{
    using T = TLapDetails;
    // Lines starts at 8 because the reserved bytes come before it.
    static const TypeLayout layout = RecordLayout<T>("TLapDetails", 16,
                                                     {
                                                         LAYOUT_FIELD(T, 0, Reserved0),
                                                         LAYOUT_FIELD(T, 8, Lines),
                                                     });
    return layout;
}
