#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

// Cuts the complete frames off the front of a receive buffer, in order, leaving a partial frame for
// the next read. headerSize is the smallest possible frame; the 16-bit little-endian total length
// sits at lengthOffset.
class FrameCutter {
public:
    enum class Result {
        Waiting,   // every complete frame was delivered
        Stopped,   // deliver asked to stop; the buffer was left as deliver left it
        BadLength, // a length below the header size: the stream cannot be followed any further
    };

    FrameCutter(int headerSize, int lengthOffset) : m_headerSize(headerSize), m_lengthOffset(lengthOffset) {}

    // deliver gets each frame as a view into the buffer, valid until deliver changes the buffer or
    // returns; it returns false when the buffer no longer belongs to this stream (the connection
    // was closed or replaced from inside it). badLength gets the offending length on BadLength.
    Result Cut(QByteArray& buffer, const std::function<bool(QByteArrayView)>& deliver,
               quint16* badLength = nullptr) const;

private:
    int m_headerSize;
    int m_lengthOffset;
};
