// The field reader, driven by the input: the first bytes say which fields to take, the rest is
// the message. Every field is what is there or empty, and the reader never holds more than it was
// given.
#include "FuzzSupport.h"

#include "packet/clsPacketDebuffer.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::vector<uint8_t> steps = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 32));
    const std::string message = input.ConsumeRemainingBytesAsString();
    clsPacketDebuffer reader;
    reader.DebuffPacket(QByteArray(message.data(), qsizetype(message.size())));
    for (const uint8_t step : steps) {
        const qsizetype held = reader.Debuffer.size();
        switch (step % 8) {
        case 0: reader.DebuffDWORD(); break;
        case 1: reader.DebuffWORD(); break;
        case 2: reader.DebuffBYTE(); break;
        case 3: REQUIRE(reader.DebuffNTString().size() <= held); break;
        case 4: REQUIRE(reader.DebuffRaw(qint32(step) - 100).size() <= held); break;
        case 5: reader.DropIfShort(qint16(step % 9)); break;
        case 6: reader.Advance(qint32(step % 13) - 2); break;
        default: reader.GetNTString(); break;
        }
        REQUIRE(reader.Debuffer.size() <= held);
    }
    return 0;
}
