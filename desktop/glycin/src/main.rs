//! glycin-grp: the glycin loader for GRP pictures (image/x-grp). glycin starts
//! it in its sandbox and talks to it over stdin; glycin-utils does the
//! protocol, and libtesmora (through the FFI module) the judging and the
//! decoding. A file the library refuses is a LoadingError carrying the
//! library's sentence; so is a picture with no pixels, which no viewer shows.
mod tesmora;
mod words;

use std::io::Read;
use std::sync::Mutex;

use glycin_utils::*;

use tesmora::{Verdict, TESMORA_INFO_EMPTY, TESMORA_OK};

/// The bytes that tell whether a file can be a GRP at all: the library's
/// probe looks no further, and a signature at their very end has its
/// container header behind.
const JUDGED_PREFIX: usize = tesmora::TESMORA_PROBE_BYTES + 16;

#[derive(Default)]
struct GrpLoader {
    data: Mutex<Vec<u8>>,
}

fn refused(verdict: &Verdict) -> ProcessError {
    ProcessError::expected(&tesmora::explain(verdict, words::language().as_deref()))
}

fn read_up_to(stream: &mut UnixStream, data: &mut Vec<u8>, limit: Option<usize>) -> Result<(), ProcessError> {
    let mut chunk = [0u8; 65536];
    loop {
        let want = limit.map_or(chunk.len(), |l| chunk.len().min(l.saturating_sub(data.len())));
        if want == 0 {
            return Ok(());
        }
        let n = stream.read(&mut chunk[..want]).expected_error()?;
        if n == 0 {
            return Ok(());
        }
        data.try_reserve(n).map_err(|_| ProcessError::out_of_memory())?;
        data.extend_from_slice(&chunk[..n]);
    }
}

impl LoaderImplementation for GrpLoader {
    fn init(
        &self,
        mut stream: UnixStream,
        _mime_type: String,
        _details: InitializationDetails,
    ) -> Result<ImageInfo, ProcessError> {
        let mut data = Vec::new();
        // A file whose first bytes are no GRP is refused before more is read.
        read_up_to(&mut stream, &mut data, Some(JUDGED_PREFIX))?;
        let verdict = tesmora::read_info(&data, true);
        if verdict.status != TESMORA_OK {
            return Err(refused(&verdict));
        }
        // The head and the limits from the first bytes; then no more than the
        // picture's stream can use (a file of zeros behind a small head is not read).
        let verdict = tesmora::judge_picture(&data);
        if verdict.status != TESMORA_OK {
            return Err(refused(&verdict));
        }
        read_up_to(&mut stream, &mut data, tesmora::stream_bound(&verdict.info))?;
        let verdict = tesmora::read_info(&data, false);
        if verdict.status != TESMORA_OK {
            return Err(refused(&verdict));
        }
        if verdict.info.flags & TESMORA_INFO_EMPTY != 0 {
            let summary = tesmora::explain(&verdict, words::language().as_deref());
            let why = words::translate(c"a picture without pixels");
            return Err(ProcessError::expected(&format!("{summary}: {why}")));
        }
        let mut info = ImageInfo::new(verdict.info.width, verdict.info.height);
        info.details.format_name = Some(String::from("GRP"));
        *self.data.lock().unwrap_or_else(|poisoned| poisoned.into_inner()) = data;
        Ok(info)
    }

    fn frame(&self, _frame_request: FrameRequest) -> Result<Frame, ProcessError> {
        let data = self.data.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
        // The verdict again, for the size: the decode below judges once more.
        let verdict = tesmora::read_info(&data, false);
        if verdict.status != TESMORA_OK {
            return Err(refused(&verdict));
        }
        let (width, height) = (verdict.info.width, verdict.info.height);
        let size = tesmora::rgb_size(&verdict.info)
            .map_err(|status| refused(&Verdict { status, info: verdict.info }))?;
        let mut memory = SharedMemory::new(size as u64)?;
        let decoded = tesmora::decode_rgb(&data, &mut memory);
        if decoded.status != TESMORA_OK {
            return Err(refused(&decoded));
        }
        Ok(Frame::new(width, height, MemoryFormat::R8g8b8, memory.into_binary_data())?)
    }
}

init_main_loader!(GrpLoader::default());
