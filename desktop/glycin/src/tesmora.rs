//! The thin FFI module: the few calls of libtesmora's public C API
//! (include/tesmora/tesmora.h) the loader makes, with the structs laid out as
//! the header declares them. Every fact about the format comes from the library.
#![allow(non_camel_case_types)]

use std::ffi::{c_char, c_int, c_void, CStr, CString};

pub type tesmora_status = c_int;
pub const TESMORA_OK: tesmora_status = 0;
pub const TESMORA_FORMAT_RGB8: c_int = 2;
pub const TESMORA_JUDGE_PICTURE: u32 = 1;
pub const TESMORA_JUDGE_CONTAINER: u32 = 3;
pub const TESMORA_INFO_EMPTY: u32 = 1;
pub const TESMORA_PALETTE_BYTES: usize = 768;
pub const TESMORA_PROBE_BYTES: usize = 2048;

#[repr(C)]
pub struct tesmora_options {
    pub struct_size: u32,
    pub flags: u32,
    pub container: u32,
    pub judge: u32,
    pub container_offset: u64,
    pub max_width: u64,
    pub max_height: u64,
    pub max_pixels: u64,
    pub max_output_bytes: u64,
    pub allocate: Option<unsafe extern "C" fn(*mut c_void, usize) -> *mut c_void>,
    pub release: Option<unsafe extern "C" fn(*mut c_void, *mut c_void)>,
    pub allocator_context: *mut c_void,
    pub max_unreached_bytes: u64,
}

#[repr(C)]
pub struct tesmora_info {
    pub struct_size: u32,
    pub flags: u32,
    pub width: u32,
    pub height: u32,
    pub depth: i32,
    pub expanded_length: u32,
    pub pixel_bytes: u32,
    pub pixel_bytes_held: u32,
    pub pixel_bytes_produced: u32,
    pub head_bytes_produced: u32,
    pub complete: i32,
    pub limit: u32,
    pub limit_value: u64,
    pub limit_needed: u64,
    pub container_offset: u64,
    pub stored_length: u64,
    pub palette: [u8; TESMORA_PALETTE_BYTES],
    pub colours: u32,
    pub transparent_pixels: u32,
}

extern "C" {
    fn tesmora_explain(
        status: tesmora_status,
        info: *const tesmora_info,
        language: *const c_char,
        text: *mut c_char,
        capacity: usize,
    ) -> usize;
    fn tesmora_read_info(
        data: *const c_void,
        length: usize,
        options: *const tesmora_options,
        info: *mut tesmora_info,
    ) -> tesmora_status;
    fn tesmora_stream_bound(info: *const tesmora_info, bytes_ret: *mut u64) -> tesmora_status;
    fn tesmora_decoded_size(
        info: *const tesmora_info,
        format: c_int,
        stride: usize,
        size_ret: *mut usize,
    ) -> tesmora_status;
    fn tesmora_decode(
        data: *const c_void,
        length: usize,
        options: *const tesmora_options,
        format: c_int,
        flags: u32,
        stride: usize,
        out: *mut c_void,
        out_length: usize,
        info: *mut tesmora_info,
    ) -> tesmora_status;
}

/// What a call found, with the numbers the library's sentence needs.
pub struct Verdict {
    pub status: tesmora_status,
    pub info: Box<tesmora_info>,
}

fn empty_info() -> Box<tesmora_info> {
    // All zero is a valid tesmora_info; the size is the caller's to set.
    let mut info: Box<tesmora_info> = Box::new(unsafe { std::mem::zeroed() });
    info.struct_size = std::mem::size_of::<tesmora_info>() as u32;
    info
}

fn options(judge: u32) -> tesmora_options {
    let mut options: tesmora_options = unsafe { std::mem::zeroed() };
    options.struct_size = std::mem::size_of::<tesmora_options>() as u32;
    options.judge = judge;
    options
}

/// tesmora_read_info with the library's default limits, judging in full
/// (`container_only`: the container alone, from the first bytes).
pub fn read_info(data: &[u8], container_only: bool) -> Verdict {
    let mut info = empty_info();
    let options = options(if container_only { TESMORA_JUDGE_CONTAINER } else { 0 });
    let status = unsafe { tesmora_read_info(data.as_ptr().cast(), data.len(), &options, &mut *info) };
    Verdict { status, info }
}

/// tesmora_read_info with the library's default limits on the first bytes
/// alone: the container, the head, the sizes and the limits, without the
/// count; the pixels a cut stream leaves unreached are judged once the bytes
/// the picture can use have come (read_info), not from these first ones.
pub fn judge_picture(data: &[u8]) -> Verdict {
    let mut info = empty_info();
    let mut options = options(TESMORA_JUDGE_PICTURE);
    options.max_unreached_bytes = u64::MAX;  // TESMORA_NO_LIMIT
    let status = unsafe { tesmora_read_info(data.as_ptr().cast(), data.len(), &options, &mut *info) };
    Verdict { status, info }
}

/// The most bytes from the file's start that a decode of the picture `info`
/// describes reads (None when that does not fit a usize).
pub fn stream_bound(info: &tesmora_info) -> Option<usize> {
    let mut bytes = 0u64;
    match unsafe { tesmora_stream_bound(info, &mut bytes) } {
        TESMORA_OK => usize::try_from(bytes).ok(),
        _ => None,
    }
}

/// The bytes of the picture `info` describes as tightly packed RGB rows.
pub fn rgb_size(info: &tesmora_info) -> Result<usize, tesmora_status> {
    let mut size = 0usize;
    match unsafe { tesmora_decoded_size(info, TESMORA_FORMAT_RGB8, 0, &mut size) } {
        TESMORA_OK => Ok(size),
        status => Err(status),
    }
}

/// Decodes `data` into `out` as tightly packed RGB rows, top row first, with
/// the library's default limits.
pub fn decode_rgb(data: &[u8], out: &mut [u8]) -> Verdict {
    let mut info = empty_info();
    let status = unsafe {
        tesmora_decode(
            data.as_ptr().cast(),
            data.len(),
            std::ptr::null(),
            TESMORA_FORMAT_RGB8,
            0,
            0,
            out.as_mut_ptr().cast(),
            out.len(),
            &mut *info,
        )
    };
    Verdict { status, info }
}

/// The library's one-line sentence for a verdict, in `language` (a locale
/// name or BCP 47 tag; None for English).
pub fn explain(verdict: &Verdict, language: Option<&str>) -> String {
    let language = language.and_then(|l| CString::new(l).ok());
    let language_ptr = language.as_ref().map_or(std::ptr::null(), |l| l.as_ptr());
    let mut text = vec![0u8; 256];
    loop {
        let needed = unsafe {
            tesmora_explain(verdict.status, &*verdict.info, language_ptr, text.as_mut_ptr().cast(), text.len())
        };
        if needed < text.len() {
            break;
        }
        text.resize(needed + 1, 0);
    }
    CStr::from_bytes_until_nul(&text).map_or_else(|_| String::new(), |s| s.to_string_lossy().into_owned())
}
