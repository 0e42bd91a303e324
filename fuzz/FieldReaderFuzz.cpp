// The field reader, driven by the input: the first bytes say which fields to take, the rest is
// the message. Every field is what is there or empty, and the reader never holds more than it was
// given.
#include "FuzzSupport.h"

#include "packet/MessageReader.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::vector<uint8_t> steps = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 32));
    const std::string message = input.ConsumeRemainingBytesAsString();
    MessageReader reader;
    reader.Load(QByteArray(message.data(), qsizetype(message.size())));
    for (const uint8_t step : steps) {
        const qsizetype held = reader.data.size();
        switch (step % 8) {
        case 0: reader.ReadDWORD(); break;
        case 1: reader.ReadWORD(); break;
        case 2: reader.ReadBYTE(); break;
        case 3: REQUIRE(reader.ReadNTString().size() <= held); break;
        case 4: REQUIRE(reader.ReadBytes(qint32(step) - 100).size() <= held); break;
        case 5: reader.DropIfShort(qint16(step % 9)); break;
        case 6: reader.Advance(qint32(step % 13) - 2); break;
        default: reader.PeekNTString(); break;
        }
        REQUIRE(reader.data.size() <= held);
    }
    return 0;
}
