#pragma once

// The socket interface over BSD sockets. Each operation holds the socket's lock while it
// runs. Sends never raise SIGPIPE: a peer that has gone is reported as a code.

#include "PlatformLib/Socket.h"

namespace PlatformLib {

class LinuxSocket : public SocketBase {
public:
    LinuxSocket();
    // Closes the descriptor when it is still open.
    ~LinuxSocket() override;

    int Create(eAddressType type, bool blocking) override;
    int SetBlockingMode(bool blocking) override;
    // Not supported: 5 (nothing calls them).
    int SetBufferSizes(int size) override;
    int SetWindowSize(int size) override;
    int Connect(const IPNetworkAddress& address) override;
    int IsConnected() override;
    int Bind(unsigned short port) override;
    int Listen() override;
    int Send(char* data, int len, int& sent) override;
    int Receive(char* buffer, int size, int& received) override;
    int StartIOCompletionPortRead() override { return 0; }
    int FinishIOCompletionPortRead(char* buffer, int size, int& received) override {
        return Receive(buffer, size, received);
    }
    int StartIOCompletionPortWrite(char* data, int len, int& sent) override { return Send(data, len, sent); }
    int FinishIOCompletionPortWrite() override { return 0; }
    bool IsClosed() override;
    void Close(bool alreadyLocked) override;

    // One poll with no waiting for mode's events (bit 0 readable, bit 1 writable): 0 when
    // exactly those came back, 2 when none or others came too, else the translated error.
    int IsReady(int mode);
    // The pending error of the socket (SO_ERROR), translated.
    int GetSocketError();

    // The transport code of a system error number.
    static int TranslateErrorCode(int error);

    // -1 while closed.
    int GetDescriptor() const { return m_socket; }

private:
    int m_socket;
};

} // namespace PlatformLib
