#pragma once

namespace platform {

// Whether the runtime most catalogue apps need (the .NET Framework 4 on Windows) is installed.
class RuntimeCheck
{
public:
    virtual ~RuntimeCheck() = default;
    virtual bool hasDotNet4() const = 0;
};

// Systems whose apps need no such runtime: always present.
class NoRuntimeNeeded : public RuntimeCheck
{
public:
    bool hasDotNet4() const override { return true; }
};

} // namespace platform
