#pragma once

namespace platform {

// Whether the machine has a network connection at all (not whether the service answers).
class NetworkState
{
public:
    virtual ~NetworkState() = default;
    virtual bool isConnected() const = 0;
};

// Where the state cannot be known: assume connected, so nobody is told they are offline
// without reason.
class AssumeConnected : public NetworkState
{
public:
    bool isConnected() const override { return true; }
};

// Qt's network information where a backend is available; otherwise any interface other than
// loopback that is up and has an address counts as a connection. The backend is loaded on the
// first question, so a program that never asks does not pay for it.
class QtNetworkState : public NetworkState
{
public:
    bool isConnected() const override;

private:
    static bool anyInterfaceUp();
};

} // namespace platform
