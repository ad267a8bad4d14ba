//! The loader's words in the user's language: the library's sentences take a
//! language, and the one phrase of the loader's own comes from the desktop
//! loaders' catalogue (gettext domain tesmora-desktop, installed by
//! tesmora-mime), found beside the loader as the gdk-pixbuf loader finds it.
use std::ffi::{c_char, c_int, CStr, CString};
use std::sync::Once;

extern "C" {
    fn setlocale(category: c_int, locale: *const c_char) -> *mut c_char;
    fn bindtextdomain(domain: *const c_char, dir: *const c_char) -> *mut c_char;
    fn bind_textdomain_codeset(domain: *const c_char, codeset: *const c_char) -> *mut c_char;
    fn dgettext(domain: *const c_char, msgid: *const c_char) -> *mut c_char;
    fn readlinkat(dirfd: c_int, path: *const c_char, buf: *mut c_char, size: usize) -> isize;
}

const AT_FDCWD: c_int = -100; // Linux's value

/// The loader's own path. readlinkat, not readlink (what the standard library
/// calls): glycin's sandbox allows the one and not the other.
fn own_path() -> Option<std::path::PathBuf> {
    use std::os::unix::ffi::OsStrExt;
    let mut buf = vec![0u8; 4096];
    let n = unsafe { readlinkat(AT_FDCWD, c"/proc/self/exe".as_ptr(), buf.as_mut_ptr().cast(), buf.len()) };
    let n = usize::try_from(n).ok().filter(|&n| n < buf.len())?;
    Some(std::path::PathBuf::from(std::ffi::OsStr::from_bytes(&buf[..n])))
}

const LC_MESSAGES: c_int = 5; // glibc's value
const DOMAIN: &CStr = c"tesmora-desktop";

/// Where the catalogues are: from the loader's folder (CMake gives the path
/// from the install folder of the loader to the locale folder), else the
/// folder the build was configured for.
fn locale_dir() -> Option<CString> {
    let from_loader = option_env!("TESMORA_LOCALE_FROM_LOADER");
    let beside = own_path()
        .and_then(|exe| Some(exe.parent()?.join(from_loader?)))
        .filter(|dir| dir.is_dir());
    let dir = beside.map(|d| d.to_string_lossy().into_owned()).or(option_env!("TESMORA_LOCALE_DIR").map(String::from))?;
    CString::new(dir).ok()
}

fn bind() {
    static BOUND: Once = Once::new();
    BOUND.call_once(|| unsafe {
        setlocale(LC_MESSAGES, c"".as_ptr());
        if let Some(dir) = locale_dir() {
            bindtextdomain(DOMAIN.as_ptr(), dir.as_ptr());
        }
        bind_textdomain_codeset(DOMAIN.as_ptr(), c"UTF-8".as_ptr());
    });
}

/// The language of messages, as gettext picks it: the first of LANGUAGE when
/// the messages locale is not "C", else that locale's name; None for English.
pub fn language() -> Option<String> {
    bind();
    let locale = unsafe { setlocale(LC_MESSAGES, std::ptr::null()) };
    if locale.is_null() {
        return None;
    }
    let locale = unsafe { CStr::from_ptr(locale) }.to_string_lossy().into_owned();
    if locale == "C" || locale == "POSIX" {
        return None;
    }
    match std::env::var("LANGUAGE") {
        Ok(list) if !list.is_empty() => list.split(':').next().map(String::from),
        _ => Some(locale),
    }
}

/// `english` in the user's language; `english` itself without a translation.
pub fn translate(english: &CStr) -> String {
    bind();
    let text = unsafe { dgettext(DOMAIN.as_ptr(), english.as_ptr()) };
    if text.is_null() {
        return english.to_string_lossy().into_owned();
    }
    unsafe { CStr::from_ptr(text) }.to_string_lossy().into_owned()
}
