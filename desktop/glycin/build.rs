// Links libtesmora as CMake says: TESMORA_LIB_DIR holds it, TESMORA_LINK is
// "static" (libtesmora.a, which needs the C++ runtime) or "shared"
// (libtesmora.so.1, as the Debian build links every door).
use std::env;

fn main() {
    println!("cargo:rerun-if-env-changed=TESMORA_LIB_DIR");
    println!("cargo:rerun-if-env-changed=TESMORA_LINK");
    let dir = env::var("TESMORA_LIB_DIR").expect("TESMORA_LIB_DIR: the folder of libtesmora (CMake sets it)");
    println!("cargo:rustc-link-search=native={dir}");
    match env::var("TESMORA_LINK").as_deref() {
        Ok("shared") => println!("cargo:rustc-link-lib=dylib=tesmora"),
        _ => {
            println!("cargo:rustc-link-lib=static=tesmora");
            println!("cargo:rustc-link-lib=dylib=stdc++");
        }
    }
}
