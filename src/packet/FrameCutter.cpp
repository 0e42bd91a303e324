#include "packet/FrameCutter.h"

#include "packet/Conversions.h"

FrameCutter::Result FrameCutter::Cut(QByteArray& buffer, const std::function<bool(QByteArrayView)>& deliver,
                                     quint16* badLength) const {
    // Frames are taken at a moving offset and the buffer is shortened once, so a read holding many
    // frames costs no more than its size.
    qsizetype pos = 0;
    while (buffer.size() - pos >= m_headerSize) {
        const quint16 length = ReadLE16(buffer.constData() + pos + m_lengthOffset);
        if (length < m_headerSize) {
            if (badLength)
                *badLength = length;
            return Result::BadLength;
        }
        if (buffer.size() - pos < length)
            break;
        const QByteArrayView frame(buffer.constData() + pos, length);
        pos += length;
        if (!deliver(frame))
            return Result::Stopped;
    }
    buffer.remove(0, pos);
    return Result::Waiting;
}
