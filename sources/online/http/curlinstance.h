#pragma once

/// Keeps libcurl initialised for as long as any instance lives. Thread-safe.
class CurlInstance
{
public:
    CurlInstance();
    CurlInstance(const CurlInstance&) = delete;
    CurlInstance& operator=(const CurlInstance&) = delete;
    ~CurlInstance();

    bool Valid() const { return m_isCounted; }

private:
    bool m_isCounted = false;
};
