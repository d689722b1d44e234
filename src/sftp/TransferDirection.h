#pragma once

// Which way a queued transfer moves data.
enum class TransferDirection {
    Upload,
    Download,
};
